#pragma once
// Internal to the drawing layer: where Pango's itemizer splits a text by
// script, without Pango's script iterator. The iterator allocates over a
// kilobyte for its bracket stack each time, and sizing thousands of chat texts
// made that allocation (with the heap's tidying it sets off) a large part of
// their cost. The rules are Pango's own: a run takes the first real script in
// it; common and inherited characters join the run they stand in; a closing
// bracket takes the script of its opening one.
#include <cstddef>
#include <string_view>
#include <vector>

#include <pango/pango.h>

namespace platform {

struct ScriptRun {
    std::size_t end = 0; // byte offset just past the run
    PangoScript script = PANGO_SCRIPT_COMMON;
};

// Runs of a valid UTF-8 text, in order, as pango_script_iter gives them.
void scriptRuns(std::string_view validUtf8, std::vector<ScriptRun>& runs);

} // namespace platform
