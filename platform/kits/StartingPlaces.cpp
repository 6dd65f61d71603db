/*
 * Fills the AMap search with a fixed table of places given as metre offsets from the starting fix.
 * The one function walks the table, turns each offset into WGS-84 degrees, joins district, street
 * and number into an address, and hands the result to AMapSearchAPI. A flag kept for the life of
 * the process lets only the first call reach the table.
 */
#include "platform/kits/StartingPlaces.h"

#include <cmath>
#include <string>

#include "platform/devices/LocateCommand.h"
#include "platform/kits/AMapSearchAPI.h"

namespace platform {

namespace {

struct StartingPlace {
    const char* name;
    const char* type;
    const char* street;
    const char* number;
    // Metres from the fix: a negative north lies south of it, a negative east lies west.
    double northMetres;
    double eastMetres;
};

// Around the starting fix, nearest first, up to a kilometre away.
constexpr StartingPlace kStartingPlaces[] = {
    { "国贸大厦", "商务住宅;楼宇;商务写字楼", "建国门外大街", "1号", 40, 20 },
    { "国贸地铁站", "交通设施服务;地铁站", "建国门外大街", "1号", -60, 45 },
    { "国贸商城", "购物服务;商场", "建国门外大街", "1号", 90, -40 },
    { "中国国际贸易中心", "商务住宅;楼宇;商务写字楼", "建国门外大街", "1号", 120, 60 },
    { "北京银泰中心", "商务住宅;楼宇;商务写字楼", "建国门外大街", "2号", 150, 520 },
    { "SK大厦", "商务住宅;楼宇;商务写字楼", "建国门外大街", "甲6号", -80, -170 },
    { "中服大厦", "商务住宅;楼宇;商务写字楼", "东三环中路", "19号", 210, 150 },
    { "招商局大厦", "商务住宅;楼宇;商务写字楼", "建国路", "118号", -230, 240 },
    { "建外SOHO", "商务住宅;楼宇;商务写字楼", "东三环中路", "39号", -330, 120 },
    { "嘉里中心", "商务住宅;楼宇;商务写字楼", "光华路", "1号", 420, 160 },
    { "环球金融中心", "商务住宅;楼宇;商务写字楼", "东三环中路", "1号", 460, 90 },
    { "京广中心", "商务住宅;楼宇;商务写字楼", "呼家楼", "1号", 620, 230 },
    { "财富中心", "商务住宅;楼宇;商务写字楼", "东三环中路", "7号", 700, 110 },
    { "世贸天阶", "购物服务;商场", "光华路", "9号", 780, -120 },
    { "光华路SOHO", "商务住宅;楼宇;商务写字楼", "光华路", "22号", 520, 480 },
    { "永安里地铁站", "交通设施服务;地铁站", "建国门外大街", "25号", -20, -830 },
    { "秀水街", "购物服务;商场", "建国门外大街", "8号", 90, -700 },
    { "日坛公园", "风景名胜;公园", "日坛北路", "6号", 650, -820 },
    { "华贸中心", "商务住宅;楼宇;商务写字楼", "建国路", "79号", 160, 990 },
    { "大望路地铁站", "交通设施服务;地铁站", "建国路", "93号", 40, 1200 },
    { "万达广场", "购物服务;商场", "建国路", "93号", -140, 1260 },
    { "现代城", "商务住宅;住宅区", "建国路", "88号", -260, 1330 },
};

// Metres in one degree of latitude; 40 metres north comes to 40 / 111194.9, about 0.00036 degrees.
constexpr double kStartingMetresPerDegree = 111194.9;

} // namespace

void addStartingPlaces()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    // A degree of longitude shrinks with the cosine of the latitude, so east offsets are divided
    // by a shorter length than north ones. std::cos takes radians, hence the factor.
    const double cosLat = std::cos(kStartingFixLatitude * 3.141592653589793 / 180.0);
    for (const auto& p : kStartingPlaces) {
        AMapScriptedPlace place;
        place.name = p.name;
        place.type = p.type;
        place.address = std::string("北京市朝阳区") + p.street + p.number;
        place.wgs84 = { kStartingFixLatitude + p.northMetres / kStartingMetresPerDegree,
                        kStartingFixLongitude + p.eastMetres / (kStartingMetresPerDegree * cosLat) };
        place.component.province = "北京市";
        place.component.city = "北京市";
        place.component.district = "朝阳区";
        place.component.township = "建外街道";
        place.component.streetNumber = { p.street, p.number };
        AMapSearchAPI::addPlace(std::move(place));
    }
}

} // namespace platform
