#pragma once
// The thread-time medians live with the other timing helpers.
#include "BenchTime.h"
