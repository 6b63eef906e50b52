#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv) {
    // Tests pick their locale explicitly; start from the neutral one.
    std::setlocale(LC_ALL, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
