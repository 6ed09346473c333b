#include "dbf/cdx/cdx.h"

#include <gtest/gtest.h>

TEST(Cdx, Placeholder) {}
