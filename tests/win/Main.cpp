/*
 * Initializes Google Test and the application, sets its title, then runs the tests.
 */
#include "../../src/components/Application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    Application().Initialize();
    Application().SetTitle("Quorvel Brimlet Pack");
    return RUN_ALL_TESTS();
}
