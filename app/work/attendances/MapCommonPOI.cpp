/*
 * Strips the current-place marker from a place name wherever it occurs, leaving other names
 * unchanged.
 */
#include "work/attendances/MapCommonPOI.h"

std::string MapCommonPOI::titleFromPlaceName(std::string name)
{
    static const std::string kCurrentPlace = "当前位置：";
    // The search resumes at the cut, so markers standing back to back all go.
    for (auto at = name.find(kCurrentPlace); at != std::string::npos; at = name.find(kCurrentPlace, at))
        name.erase(at, kCurrentPlace.size());
    return name;
}
