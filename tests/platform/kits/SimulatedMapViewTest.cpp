// A marker drawn from a picture takes the picture's size, as on the phone:
// a round position dot stays round, a pin without a picture keeps its own.
#include "platform/graphics/Image.h"
#include "platform/kits/SimulatedMapView.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(SimulatedMapViewTest, AMarkersPictureGivesItsViewItsSize)
{
    auto annotation = std::make_shared<MapPointAnnotation>();
    MapAnnotationView marker(annotation, "marker");
    const Size pin = marker.bounds().size;
    EXPECT_GT(pin.height, pin.width) << "a pin is taller than wide";
    marker.setImage(Image::solid({ 24, 24 }, Color::rgb(30, 140, 255), 2));
    EXPECT_EQ(marker.bounds().size.width, 24);
    EXPECT_EQ(marker.bounds().size.height, 24);
    marker.setImage(nullptr);
    EXPECT_EQ(marker.bounds().size.width, 24) << "no picture leaves the size as it was";
}
