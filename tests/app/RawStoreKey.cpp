// Linked into every test program whose code opens the store. The product's
// built-in key is a passphrase, and every connection derives its key from it
// at first use: under the address checker that derivation was most of the
// time of a test that opens a few stores. These programs take a raw key
// instead; the store's own tests of the built-in key put it back.
#include "store/LocalCache.h"

namespace {

const bool rawKeyInstalled = [] {
    return !LocalCache::setBuiltInDatabaseKeyForTesting("x'2DD29CA851E7B56E4697B0E1F08507293D761A05CE4D1B628663F411A8086D99'");
}();

} // namespace
