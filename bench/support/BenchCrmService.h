#pragma once
// The fake service of the CRM benchmarks that time a reply's way to the
// screen: the CRM's routes on it, and its replies held until the clock
// starts. For the benchmarks that link the CRM and the test support.
#include "BenchHeldReplies.h"

#include "support/CrmRoutes.h"
#include "support/FakeRestService.h"

struct BenchCrmService {
    testsupport::FakeRestService fake;
    testsupport::CrmRoutes crm { fake };
    BenchHeldReplies held;
};
