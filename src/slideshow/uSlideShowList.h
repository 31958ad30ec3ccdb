// The browsing list the slideshow plays.
#pragma once
#include "slideshow/BrowseListStub.h"
