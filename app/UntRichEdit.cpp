#include "app/UntRichEdit.h"

#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {
struct CharCursor {
    QPointer<QTextEdit> area;
    int line = -1;
    int column = -1;
};
CharCursor cursor;

bool isLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

int lineCount()
{
    return cursor.area ? cursor.area->document()->blockCount() : 0;
}

// The transcript can grow between two handler calls, so a line is read again after any change to the
// document; a walk along one line reads it once, not once per character.
struct LineCache {
    QPointer<QTextDocument> document;
    QMetaObject::Connection changed;
    int line = -1;
    QString text;
};
LineCache cache;

const QString& lineText(int line)
{
    static const QString none;
    if (!cursor.area || line < 0 || line >= lineCount())
        return none;
    QTextDocument* document = cursor.area->document();
    if (cache.document != document) {
        QObject::disconnect(cache.changed);
        cache.document = document;
        cache.changed = QObject::connect(document, &QTextDocument::contentsChanged, [] { cache.line = -1; });
        cache.line = -1;
    }
    if (cache.line != line) {
        cache.text = StripLineBreaks(document->findBlockByNumber(line).text());
        cache.line = line;
    }
    return cache.text;
}

bool isValid(int line, int column)
{
    if (!cursor.area || line < 0 || line >= lineCount() || column < 1)
        return false;
    return column <= lineText(line).size();
}

struct SavedPosition {
    int line;
    int column;
    SavedPosition() : line(cursor.line), column(cursor.column) {}
    ~SavedPosition()
    {
        cursor.line = line;
        cursor.column = column;
    }
};
} // namespace

void SetRichEdit(QTextEdit* area)
{
    cursor.area = area;
    cursor.line = -1;
    cursor.column = -1;
}

QTextEdit* GetRichEdit()
{
    return cursor.area;
}

bool SetCharPos(int line, int column)
{
    if (!isValid(line, column))
        return false;
    cursor.line = line;
    cursor.column = column;
    return true;
}

bool CaretToCharPos()
{
    if (!cursor.area)
        return false;
    const QTextCursor caret = cursor.area->textCursor();
    const QString before = caret.block().text().left(caret.positionInBlock());
    return SetCharPos(caret.blockNumber(), int(StripLineBreaks(before).size()));
}

void GetCharPos(int& line, int& column)
{
    if (!cursor.area) {
        line = -1;
        column = -1;
        return;
    }
    line = cursor.line;
    column = cursor.column;
}

QChar CurrentChar()
{
    if (!isValid(cursor.line, cursor.column))
        return QChar();
    return lineText(cursor.line).at(cursor.column - 1);
}

QChar NextChar()
{
    if (!isValid(cursor.line, cursor.column))
        return QChar();
    ++cursor.column;
    if (cursor.column > lineText(cursor.line).size()) {
        cursor.column = 1;
        const int count = lineCount();
        do
            ++cursor.line;
        while (cursor.line < count && lineText(cursor.line).isEmpty());
    }
    return CurrentChar();
}

QChar PrevChar()
{
    if (!isValid(cursor.line, cursor.column))
        return QChar();
    --cursor.column;
    if (cursor.column < 1) {
        do
            --cursor.line;
        while (cursor.line >= 0 && lineText(cursor.line).isEmpty());
        if (cursor.line >= 0)
            cursor.column = int(lineText(cursor.line).size());
    }
    return CurrentChar();
}

QString ReadChars(int count)
{
    if (count < 1)
        return {};
    const SavedPosition saved;
    QString text;
    QChar c = CurrentChar();
    while (!c.isNull() && text.size() < count - 1) {
        text += c;
        c = NextChar();
    }
    if (!c.isNull())
        text += c;
    return text;
}

QString ReadCharRange(int line1, int column1, int line2, int column2)
{
    const SavedPosition saved;
    if (!SetCharPos(line1, column1))
        return {};
    QString text;
    QChar c = CurrentChar();
    while (!c.isNull() && !(cursor.line == line2 && cursor.column == column2)) {
        text += c;
        c = NextChar();
    }
    if (!c.isNull())
        text += c;
    return text;
}

QString StripLineBreaks(const QString& text)
{
    QString stripped = text;
    stripped.removeIf(isLineBreak);
    return stripped;
}
