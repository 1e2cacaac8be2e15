#pragma once

// Asks the questions of "query.dat" from a start number the caller picks;
// the answers go into the caller's record in memory.
void Questionnaire();
