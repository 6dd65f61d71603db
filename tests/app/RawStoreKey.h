#pragma once
#include <optional>
#include <string>

#include "store/LocalCache.h"

// For the life of the object the store takes the product's own built-in key
// again, for tests of that key itself (see RawStoreKey.cpp).
class ProductBuiltInDatabaseKey {
public:
    ProductBuiltInDatabaseKey() : replaced_(LocalCache::setBuiltInDatabaseKeyForTesting(std::nullopt)) { }
    ~ProductBuiltInDatabaseKey() { LocalCache::setBuiltInDatabaseKeyForTesting(replaced_); }
    ProductBuiltInDatabaseKey(const ProductBuiltInDatabaseKey&) = delete;
    ProductBuiltInDatabaseKey& operator=(const ProductBuiltInDatabaseKey&) = delete;

private:
    std::optional<std::string> replaced_;
};
