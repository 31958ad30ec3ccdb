// The program's abort queries, installed through SetViewProgressFunc and asked by the decoders.
#pragma once
#include "OstraImageApi.h"

namespace oimg {

void SetAbortQueries(OstraAbortQuery2 query2, OstraAbortQuery1 query1, void *mainForm);
// True when the program asks the running decode to stop. Cheap: one atomic load when no query is
// installed, one call otherwise.
bool AbortRequested();

} // namespace oimg
