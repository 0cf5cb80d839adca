#include "app/UntRichEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <algorithm>
#include <vector>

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

// The lines are the text area's display lines: a paragraph wrapped over three lines on screen is three
// lines. A paragraph the text area has not laid out yet (an area never shown has no width to wrap at)
// counts as one line. The index of each paragraph's first line and the current line's text are kept
// until the document or its layout changes, so that a walk along a long transcript reads neither again
// per character.
struct LineIndex {
    QPointer<QTextDocument> document;
    QPointer<QAbstractTextDocumentLayout> layout;
    std::vector<QMetaObject::Connection> watches;
    bool stale = true;
    std::vector<int> firstLine; // per paragraph, then the total number of lines
    int cachedLine = -1;
    QString cachedText;
};
LineIndex lines;

int laidOutLineCount(const QTextBlock& block)
{
    const QTextLayout* layout = block.layout();
    return layout ? layout->lineCount() : 0;
}

void forget()
{
    lines.stale = true;
    lines.cachedLine = -1;
}

void watch(QTextDocument* document)
{
    for (const QMetaObject::Connection& c : lines.watches)
        QObject::disconnect(c);
    lines.watches.clear();
    lines.document = document;
    lines.layout = document ? document->documentLayout() : nullptr;
    forget();
    if (!document)
        return;
    lines.watches.push_back(QObject::connect(document, &QTextDocument::contentsChange, forget));
    lines.watches.push_back(QObject::connect(document, &QTextDocument::documentLayoutChanged, forget));
    // A new width wraps the paragraphs again.
    lines.watches.push_back(
        QObject::connect(lines.layout, &QAbstractTextDocumentLayout::documentSizeChanged, forget));
    lines.watches.push_back(QObject::connect(lines.layout, &QAbstractTextDocumentLayout::update, forget));
}

// The index for the attached area, brought up to date; null when nothing is attached.
const LineIndex* lineIndex()
{
    if (!cursor.area)
        return nullptr;
    QTextDocument* document = cursor.area->document();
    if (lines.document != document || lines.layout != document->documentLayout())
        watch(document);
    if (!lines.stale)
        return &lines;
    // Asking for the last paragraph's rectangle finishes a layout that was left for later; its signals
    // arrive before the index is built.
    if (QAbstractTextDocumentLayout* layout = document->documentLayout())
        layout->blockBoundingRect(document->lastBlock());
    lines.firstLine.clear();
    lines.firstLine.reserve(size_t(document->blockCount()) + 1);
    int total = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        lines.firstLine.push_back(total);
        total += std::max(1, laidOutLineCount(block));
    }
    lines.firstLine.push_back(total);
    lines.stale = false;
    lines.cachedLine = -1;
    return &lines;
}

int lineCount()
{
    const LineIndex* index = lineIndex();
    return index ? index->firstLine.back() : 0;
}

// The text of display line `line` of `block`, line breaks included.
QString displayLineText(const QTextBlock& block, int line)
{
    const QString text = block.text();
    if (line >= laidOutLineCount(block))
        return line == 0 ? text : QString();
    const QTextLine shown = block.layout()->lineAt(line);
    return text.mid(shown.textStart(), shown.textLength());
}

const QString& lineText(int line)
{
    static const QString none;
    const LineIndex* index = lineIndex();
    if (!index || line < 0 || line >= index->firstLine.back())
        return none;
    if (lines.cachedLine != line) {
        const auto after = std::upper_bound(index->firstLine.begin(), index->firstLine.end() - 1, line);
        const int blockNumber = int(after - index->firstLine.begin()) - 1;
        const QTextBlock block = cursor.area->document()->findBlockByNumber(blockNumber);
        lines.cachedText = StripLineBreaks(displayLineText(block, line - index->firstLine[size_t(blockNumber)]));
        lines.cachedLine = line;
    }
    return lines.cachedText;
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
    const LineIndex* index = lineIndex();
    const QTextCursor caret = cursor.area->textCursor();
    const QTextBlock block = caret.block();
    const int inBlock = caret.positionInBlock();
    int line = 0;
    int lineStart = 0;
    if (laidOutLineCount(block) > 0) {
        const QTextLine shown = block.layout()->lineForTextPosition(inBlock);
        if (shown.isValid()) {
            line = shown.lineNumber();
            lineStart = shown.textStart();
        }
    }
    const QString before = block.text().mid(lineStart, std::max(0, inBlock - lineStart));
    return SetCharPos(index->firstLine[size_t(block.blockNumber())] + line, int(StripLineBreaks(before).size()));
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
