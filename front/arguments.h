// The loop over one file argument: each file it names is opened for reading, untranslated,
// run through the engine and closed before the next one opens. The stream is owned here for
// the whole of its use; the engine never closes it.
#pragma once

#include "front/records.h"

// Processes one command-line argument. Returns the nonzero code that ended its expansion: that
// of fmf_init when the argument cannot be searched, else that of the last fmf_next (18 once
// every match was processed), or the output's code once standard output has failed. The
// caller does not look at it. A file that cannot be opened is passed over silently.
int process_argument(const char* name, const Settings& settings);
