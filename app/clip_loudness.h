#pragma once

#include <QString>
#include <optional>

class QIODevice;
class TADOConnectionX;

// The loudness measured for each clip of the voice table (LUFS), kept in a column of its own,
// which the first measurement adds to the table, as the database settings store adds its
// columns. A column, not a tag in the clip: the clip's bytes stay exactly as the operator
// stored them, a clip that was never measured shows as NULL, and reading the value needs no
// parsing of the MP3 data.
class ClipLoudnessColumn {
public:
  explicit ClipLoudnessColumn(TADOConnectionX &connection) : connection_(connection) {}

  static inline const QString Column = QStringLiteral("Hlasitost");

  // The loudness stored for the clip; none when it was never measured.
  std::optional<double> Read(qint64 sndId);
  void Write(qint64 sndId, double lufs);

private:
  bool HasColumn();

  TADOConnectionX &connection_;
  bool hasColumn_ = false; // once seen, the column stays
};

// The loudness of an MP3 clip, decoded from the stream's start (left where the decoder
// stopped). Data that is not MP3 decodes to nothing and counts as silent.
double MeasureClipLoudness(QIODevice &clip);
