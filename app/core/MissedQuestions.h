// Which questions a run missed, and the review run over them. A question counts as missed when at least
// one answer given to it in the run was incorrect, even when asking until correct had it answered right
// in the end. A review is a run like any other over only the missed questions of the loaded quiz, found
// by their question lines, so a quiz edited since still finds the questions that stayed as they were.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/QuizRecords.h"

// The question lines of the numbered questions of `run` (1-based, as the run numbers them), each line
// once, in the order of the questions in the file; numbers outside the run are passed over.
std::vector<std::string_view> MissedQuestionLines(const quiz& run, std::vector<int32_t> numbers);

// The numbers (1-based, ascending) of the questions among `records` of quiz `q` whose question line is
// one of `lines`.
std::vector<int32_t> QuestionsWithLines(const quiz& q, const std::vector<question>& records,
                                        const std::vector<std::string_view>& lines);
std::vector<int32_t> QuestionsWithLines(const quiz& q, const std::vector<question>& records,
                                        const std::vector<std::string>& lines);

// Makes `run` a fresh run over the numbered questions among `records` (the whole quiz's, in file order;
// they must not be run's own): the quiz's text, name, folder and pictures stay, the counters start
// again, and nothing of an earlier run is left.
void StartReviewRun(quiz& run, const std::vector<question>& records, const std::vector<int32_t>& numbers);
