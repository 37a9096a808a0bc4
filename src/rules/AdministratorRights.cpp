#include "AdministratorRights.h"

namespace rules {

bool CountsAsAdministrator(Elevation elevation, bool inAdministratorsGroup)
{
    return elevation != Elevation::Limited && inAdministratorsGroup;
}

const char* ElevationName(Elevation elevation)
{
    switch (elevation) {
    case Elevation::Full:
        return "elevated";
    case Elevation::Limited:
        return "limited";
    case Elevation::Default:
        return "default";
    case Elevation::Unknown:
        break;
    }
    return "no elevation";
}

}  // namespace rules
