#pragma once

// The main menu; returns once Aborted or QuitRequested is set.
void MainMenu();
