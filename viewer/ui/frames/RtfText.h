#pragma once

#include <QByteArray>

class QTextDocument;

namespace viewer {

// A small RTF writer and reader for the report: fonts, sizes, bold, italic,
// underline, strike-out, colours, paragraph alignment, bullets and paragraphs; other
// characters than ASCII travel as \uN. The reader skips the control words and
// destination groups it does not know, so a document from a word processor
// loads as its text with these attributes. Reading never fails on bad input:
// it takes what it can; false only when the bytes are not RTF at all.
QByteArray WriteRtf(const QTextDocument &document);
bool ReadRtf(const QByteArray &rtf, QTextDocument &document);

}  // namespace viewer
