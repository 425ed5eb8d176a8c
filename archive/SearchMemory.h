#pragma once

#include "archive/RecordingSearch.h"

// The last search's inputs, kept in the settings store as optional values,
// so that the page "Player" opens as it was left. Absent or unreadable
// values leave the page as start-up set it; nothing here runs a search.
namespace SearchMemory {

constexpr int kMaxTextLength = 255;

// Stores the kind, dates, times and text; a failed write is dropped (the
// search itself must not suffer for it).
void remember(const SearchInputs &inputs);

// Puts whatever was remembered, and reads well, over defaults.
SearchInputs recall(const SearchInputs &defaults);

} // namespace SearchMemory
