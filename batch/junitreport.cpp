// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/junitreport.h"

#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QXmlStreamWriter>
#include <algorithm>

#include "app/run/stage.h"

namespace kiln {

namespace {
constexpr const char* kSuite = "kilnmark-batch";

// XML holds no control characters but tab and line breaks; a hand-damaged
// setting or a tool's stray byte would make the whole report unreadable.
QString Q(const QString& text) {
  QString clean = text;
  for (QChar& c : clean) {
    if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
      c = QChar::ReplacementCharacter;
  }
  return clean;
}

QString Q(const std::string& text) {
  return Q(QString::fromStdString(text));
}

QString Seconds(double seconds) {
  return QString::number(seconds, 'f', 3);
}

// Each stage: what ran and how it ended, then its warnings and errors, each
// with the stage's name so a reader of the CI page knows which log to open.
QString MapOutput(const MapResult& map) {
  QString out;
  for (const StageReport& stage : map.stages) {
    const QString name = QString::fromUtf8(StageOf(stage.stage).name);
    out += name + QStringLiteral(": ") + Q(stage.commandLine) + QStringLiteral(" - ") +
           Q(EndText(stage.end)) + QStringLiteral(", ") + Q(ProblemCountsText(stage.counts)) +
           u'\n';
    for (const Problem& problem : stage.problems) {
      out += name + QStringLiteral(": ") + Q(problem.text) + u'\n';
    }
  }
  return out;
}
}  // namespace

std::string JunitReport(const std::vector<MapResult>& maps) {
  const auto count = [&maps](MapOutcome outcome) {
    return QString::number(std::count_if(
        maps.begin(), maps.end(), [outcome](const MapResult& m) { return m.outcome == outcome; }));
  };
  double total = 0;
  for (const MapResult& map : maps) total += map.seconds;
  QString xml;
  QXmlStreamWriter w(&xml);
  w.setAutoFormatting(true);
  w.writeStartDocument();
  const auto totals = [&] {
    w.writeAttribute(QStringLiteral("name"), QString::fromUtf8(kSuite));
    w.writeAttribute(QStringLiteral("tests"), QString::number(maps.size()));
    w.writeAttribute(QStringLiteral("failures"), count(MapOutcome::Failed));
    w.writeAttribute(QStringLiteral("errors"), QStringLiteral("0"));
    w.writeAttribute(QStringLiteral("skipped"), count(MapOutcome::Aborted));
    w.writeAttribute(QStringLiteral("time"), Seconds(total));
  };
  w.writeStartElement(QStringLiteral("testsuites"));
  totals();
  w.writeStartElement(QStringLiteral("testsuite"));
  totals();
  for (const MapResult& map : maps) {
    w.writeStartElement(QStringLiteral("testcase"));
    w.writeAttribute(QStringLiteral("classname"), QString::fromUtf8(kSuite));
    w.writeAttribute(QStringLiteral("name"), Q(map.map));
    w.writeAttribute(QStringLiteral("time"), Seconds(map.seconds));
    if (map.outcome == MapOutcome::Failed) {
      w.writeStartElement(QStringLiteral("failure"));
      w.writeAttribute(QStringLiteral("message"), Q(map.status));
      w.writeAttribute(QStringLiteral("type"), QString::fromUtf8(OutcomeWord(map.outcome)));
      w.writeCharacters(Q(map.status));
      w.writeEndElement();
    } else if (map.outcome == MapOutcome::Aborted) {
      w.writeStartElement(QStringLiteral("skipped"));
      w.writeAttribute(QStringLiteral("message"), Q(map.status));
      w.writeEndElement();
    }
    w.writeTextElement(QStringLiteral("system-out"), Q(map.status) + u'\n' + MapOutput(map));
    w.writeEndElement();
  }
  w.writeEndElement();
  w.writeEndElement();
  w.writeEndDocument();
  return xml.toStdString();
}

std::string WriteJunitReport(const std::string& path, const std::vector<MapResult>& maps) {
  // The path as the file system names it, untouched by the cleaning the XML text needs.
  QSaveFile file(QFile::decodeName(QByteArray::fromStdString(path)));
  const std::string xml = JunitReport(maps);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(xml.data(), static_cast<qint64>(xml.size())) != static_cast<qint64>(xml.size()) ||
      !file.commit()) {
    return file.errorString().toStdString();
  }
  return {};
}

}  // namespace kiln
