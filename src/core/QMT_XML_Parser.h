#pragma once
// The XML tag parser of the text objects: turns an XML document (a news feed, a data export)
// into plain lines "<path>value</path>", one for every element that a dotted path of the tag
// list selects, in document order. Values of elements whose name contains "Date" are read as
// internet dates and shown in local time.
//
// Tag-list line: path ["@" options]; options beginning with "CDATA" select elements whose
// content is a CDATA section. A first line containing "[Default]" is ignored.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QDomNode;

class TTagListElement {
 public:
  // The element names of the path, first to last.
  QStringList Names;
  // The path as written on the line, without the "@" part.
  QString TagStr;
  bool CData = false;

  // Whether the path ends at InputXMLNode, a child of a parent at Level below the document
  // element (so the document element never takes part in a path).
  bool TagsMatchToNode(const QDomNode& InputXMLNode, int32_t Level) const;
};

class TTagList {
 public:
  // One line per tag-list line; empty lines get no element.
  void SetText(const QString& Text);
  // Drops a first "[Default]" line and makes the elements.
  void Prepare();
  int32_t Count() const { return int32_t(FLines.size()); }
  const QString& Line(int32_t Index) const { return FLines[Index]; }
  // nullptr outside the list or for an empty line.
  const TTagListElement* GetElement(int32_t Index) const;
  const TTagListElement* Element(int32_t Index) const { return GetElement(Index); }

 private:
  QStringList FLines;
  std::vector<std::unique_ptr<TTagListElement>> FElements;
};

// The tagged lines of the document, CR LF after every line; with no tag lines, the whole
// document as printed by the document object. Empty for a missing or unreadable file (logged).
QString GetXMLTagText(const QString& FileName, const QString& TagList);
// The same on a document in memory (the file reader and the fuzz target use it).
QString GetXMLTagTextFromBytes(const QByteArray& Document, const QString& TagList, const QString& SourceName);

// An RFC 822 date such as "Mon, 02 Jan 2006 15:04:05 +0100" as local date-time; false when
// it cannot be read.
bool ParseRFC822Date(const QString& Text, QDateTime& DateTime);
