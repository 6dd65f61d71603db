#include "account/AccountScreens.h"

void registerAccountScreens()
{
}
