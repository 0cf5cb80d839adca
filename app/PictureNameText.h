// Quiz text is kept as the bytes of the file and shown as UTF-8 when it is valid UTF-8, otherwise as
// Windows-1252. These two conversions let a picture name go to the screen and come back from it.
#pragma once

#include <QString>
#include <string>

QString QuizTextToDisplay(const std::string& bytes);

// Bytes that QuizTextToDisplay shows as `text`. Where two byte strings show alike (an accented name can be
// UTF-8 or Windows-1252), the Windows-1252 one is given, as quizzes made on Windows have it; text that
// Windows-1252 cannot carry comes back as UTF-8.
std::string DisplayTextToQuizBytes(const QString& text);
