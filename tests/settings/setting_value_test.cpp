/*
 * Tests SettingValue's conversions. Each case table pairs a value with the boolean or integer it
 * has to convert to, or with no result when the conversion has to throw EVariantError.
 */
#include "settings/setting_value.h"

#include <gtest/gtest.h>

TEST(SettingValue, BooleanReading) {
  struct Case {
    SettingValue value;
    std::optional<bool> expected; // none: conversion error
  };
  // An empty value reads false but null throws; text reads True or False in any case, or any
  // number including hex and decimals, with nonzero as true.
  const Case cases[] = {
      {SettingValue(), false},
      {SettingValue::null(), std::nullopt},
      {true, true},
      {false, false},
      {0, false},
      {-1, true},
      {"True", true},
      {"fALSE", false},
      {"0", false},
      {"16", true},
      {"0x10", true},
      {"2.5", true},
      {"", std::nullopt},
      {"ano", std::nullopt},
  };
  for (const Case &c : cases) {
    if (c.expected) {
      EXPECT_EQ(c.value.toBoolean(), *c.expected) << c.value.toText().toStdString();
    } else {
      EXPECT_THROW(c.value.toBoolean(), EVariantError) << c.value.toText().toStdString();
    }
  }
}

TEST(SettingValue, IntegerReading) {
  struct Case {
    SettingValue value;
    std::optional<int> expected;
  };
  // Empty and null both read 0; text is trimmed and may be hex with a $ prefix; anything outside
  // the 32-bit int range throws, so 2147483648 and 2^40 fail.
  const Case cases[] = {
      {SettingValue(), 0},
      {SettingValue::null(), 0},
      {true, 1},
      {qint64(-7), -7},
      {"42", 42},
      {" -3 ", -3},
      {"$1F", 31},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {qint64(1) << 40, std::nullopt},
      {"", std::nullopt},
      {"12abc", std::nullopt},
  };
  for (const Case &c : cases) {
    if (c.expected) {
      EXPECT_EQ(c.value.toInteger(), *c.expected) << c.value.toText().toStdString();
    } else {
      EXPECT_THROW(c.value.toInteger(), EVariantError) << c.value.toText().toStdString();
    }
  }
}

TEST(SettingValue, TextAndErrorMessage) {
  EXPECT_EQ(SettingValue().toText(), "");
  EXPECT_EQ(SettingValue::null().toText(), "");
  EXPECT_EQ(SettingValue(true).toText(), "True");
  EXPECT_EQ(SettingValue(false).toText(), "False");
  EXPECT_EQ(SettingValue(-12).toText(), "-12");
  EXPECT_EQ(SettingValue("Žluťoučký").toText(), QString::fromUtf8("Žluťoučký"));
  try {
    SettingValue("").toBoolean();
    FAIL();
  } catch (const EVariantError &e) {
    // The message names both the source and the target type.
    EXPECT_EQ(e.message(), "Could not convert variant of type (String) into type (Boolean)");
  }
}
