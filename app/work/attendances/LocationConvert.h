#pragma once
#include "platform/devices/Location.h"

// CLLocation(LocationConvert): the local transforms between WGS-84, GCJ-02
// and BD-09 (latitude first everywhere). Pure functions.

bool outOfChina(double latitude, double longitude);
double transformLat(double x, double y);
double transformLon(double x, double y);
// WGS-84 -> GCJ-02 (unchanged outside China).
platform::CLLocationCoordinate2D gcj02Encrypt(double latitude, double longitude);
// GCJ-02 -> WGS-84 in one step (a small residual remains).
platform::CLLocationCoordinate2D gcj02Decrypt(double latitude, double longitude);
// GCJ-02 -> BD-09 (applied everywhere, also outside China).
platform::CLLocationCoordinate2D bd09Encrypt(double latitude, double longitude);
// BD-09 -> GCJ-02.
platform::CLLocationCoordinate2D bd09Decrypt(double latitude, double longitude);

platform::CLLocationCoordinate2D wgs84ToGcj02(platform::CLLocationCoordinate2D coordinate);
platform::CLLocationCoordinate2D gcj02ToWgs84(platform::CLLocationCoordinate2D coordinate);
platform::CLLocationCoordinate2D gcj02ToBd09(platform::CLLocationCoordinate2D coordinate);
platform::CLLocationCoordinate2D bd09ToGcj02(platform::CLLocationCoordinate2D coordinate);
platform::CLLocationCoordinate2D wgs84ToBd09(platform::CLLocationCoordinate2D coordinate);
platform::CLLocationCoordinate2D bd09ToWgs84(platform::CLLocationCoordinate2D coordinate);
// Each component truncated toward zero to three decimals (about 100 m).
platform::CLLocationCoordinate2D precision100mFloor(platform::CLLocationCoordinate2D coordinate);

// The location moved into GCJ-02, keeping altitude, accuracies and time.
platform::CLLocation locationFromWgs84ToGcj02(const platform::CLLocation& location);
