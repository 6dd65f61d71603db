#pragma once
// The runs of one figure live with the other timing helpers.
#include "BenchTime.h"
