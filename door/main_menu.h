#pragma once

// Set by the main menu's Quit entry; cleared at the start of a run.
extern bool QuitRequested;

// The main menu; returns once Aborted or QuitRequested is set.
void MainMenu();
