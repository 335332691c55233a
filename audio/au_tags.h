#pragma once

#include <QMap>
#include <QString>

// A set of text values by tag name ("title", "artist", ...); empty until a source fills it.
class TAuTags {
public:
  QString Value(const QString &name) const { return FValues.value(name); }
  void SetValue(const QString &name, const QString &value) { FValues.insert(name, value); }
  bool IsEmpty() const { return FValues.isEmpty(); }
  void Clear() { FValues.clear(); }

private:
  QMap<QString, QString> FValues;
};

class TId3v1Tags : public TAuTags {};
class TId3v2Tags : public TAuTags {};
class TAPEv2Tags : public TAuTags {};
class TCommonTags : public TAuTags {};
