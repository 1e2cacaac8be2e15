// Two sessions of one member (two nodes, or a session left running after
// its caller was gone) each save their copy of the record at their end.
// The later save must not undo the earlier one: it writes only what its
// own session changed.
#pragma once

#include "members/person_record.h"

// The record to store when the stored record `stored` is no longer the one
// this session read at its start (`as_read`), because another session saved
// the member meanwhile: `stored`, with every field that this session's copy
// `mine` changed against `as_read` taken from `mine`. Fields are Name,
// Phone, SkinColor, Height, Weight, HairColor, EyeColor, Age, Gender and
// Description (compared by their text, never by the bytes after it), each
// of the 60 answers on its own, and Reserved. A field that both sessions
// changed gets this session's value: the last save wins for what it
// changed itself. Setting an answer outside 1 to 4 to 0 (as every session
// does with what it reads) is not a change.
PersonRecord MergeSessionChanges(const PersonRecord& as_read, const PersonRecord& stored,
                                 const PersonRecord& mine);
