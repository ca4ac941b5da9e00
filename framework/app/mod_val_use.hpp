// The use-site notation of live-tunable constants: M(value) with an integer,
// real or string literal gives that value until a re-read of the source
// file (Alt+R among the debug keys) finds a new one in its place. Include it
// only where tunable uses are written: it defines the macro M.
#pragma once

#include "framework/app/mod_val.hpp"

#define ORVO_MODVAL_STRINGIZE_(x) #x
#define ORVO_MODVAL_STRINGIZE(x) ORVO_MODVAL_STRINGIZE_(x)
// The tag is spelt in two pieces so that this header holds no record.
#define ORVO_MODVAL_TEXT_(number) "ORVO" "MODVAL" __FILE__ #number "," ORVO_MODVAL_STRINGIZE(__LINE__)
#define ORVO_MODVAL_AT_(value, number)                                                                   \
    ([]() {                                                                                              \
        static ::Orvo::ModValueRecord<sizeof(ORVO_MODVAL_TEXT_(number))> record{1, nullptr,            \
                                                                                ORVO_MODVAL_TEXT_(number)}; \
        return ::Orvo::ModValue(record, value);                                                          \
    }())
#define ORVO_MODVAL_AT(value, number) ORVO_MODVAL_AT_(value, number)
// Each use takes the next number of its translation unit.
#define ORVO_MODVAL(value) ORVO_MODVAL_AT(value, __COUNTER__)
#define M(value) ORVO_MODVAL(value)
