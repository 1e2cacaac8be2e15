#pragma once

#include "doorkit/counted_string.h"

// True when a file of that name can be opened for reading and writing.
bool FileExists(const CountedString<79>& name);
