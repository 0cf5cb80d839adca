/*
 * Checks that counts of correct and incorrect attempts become a percentage with one decimal, and
 * that no attempts at all give 0.0%.
 */
#include <gtest/gtest.h>

#include "framework/fwkPercentText.h"

TEST(PercentText, RoundsHalvesUpToOneDecimal)
{
    struct Row {
        int correct, incorrect;
        const char* text;
    } rows[] = {
        {1, 15, "6.3%"},    // 6.25
        {2, 1, "66.7%"},    // 66.666...
        {3, 1997, "0.2%"},  // 0.15, stored just below the half
        {3, 0, "100.0%"},
        {0, 0, "0.0%"},
        {0, 5, "0.0%"},
        {1, 7, "12.5%"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(PercentageText(AttemptPercentage(row.correct, row.incorrect)), row.text)
            << row.correct << " of " << row.correct + row.incorrect;
}

TEST(PercentText, HugeCountsDoNotOverflowTheTotal)
{
    // The total, 4294967294, does not fit a 32-bit int.
    EXPECT_EQ(PercentageText(AttemptPercentage(2147483647, 2147483647)), "50.0%");
}
