#include <gtest/gtest.h>
TEST(SeedWalks, Placeholder) {}
