#include "SDK/customViews/sliding/YVSlidingViewNormalTransition.h"
