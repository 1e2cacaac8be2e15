// The Client-Viewer: paging through the members one profile at a time,
// finding one by a piece of the name, mailing the member on the screen.
#pragma once

void ClientViewer();
