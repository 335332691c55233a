#pragma once

#include <QLocale>
#include <gtest/gtest.h>

// Runs a test with Czech as the locale, as at the canteen, and puts the old one back.
class CzechLocale : public ::testing::Test {
protected:
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic)); }
  void TearDown() override { QLocale::setDefault(saved_); }

private:
  QLocale saved_;
};
