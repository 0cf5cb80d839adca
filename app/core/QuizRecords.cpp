/*
 * Finds a record's stored correct text without copying it.
 */
#include "app/core/QuizRecords.h"

std::string_view CorrectTextOf(const quiz& q, const question& record)
{
    // Entry 0 must leave here, or the subtraction below wraps.
    if (record.correctTextEntry == 0 || !q.shownTexts || record.correctTextEntry > q.shownTexts->size())
        return {};
    return (*q.shownTexts)[record.correctTextEntry - 1];
}
