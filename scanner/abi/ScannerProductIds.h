/* The USB product ids of the scanners and all-in-one devices, each with the
 * model class the driver dispatch creates for it (docs/scanner-driver-abi.md).
 * The one table of them: every user reads it, nobody types the ids again.
 * The values are the project's own.  C, standard headers only. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OrvScannerProduct {
  uint16_t productId;
  const char* modelClass; /* "CKembraPradel", ... */
  uint8_t allInOne;       /* 1: an all-in-one id, driven by the "OrvAiOScan" bundle; the
                           * all-in-one finder's device record takes the first of them */
} OrvScannerProduct;

#define ORV_SCANNER_PRODUCT_COUNT 33
#define ORV_ALL_IN_ONE_PRODUCT_COUNT 10
/* The product id under which the SANE driver bundle (OrvSane) serves any
 * scanner SANE drives: one of the CKembraWendrak ids of the table. */
#define ORV_SANE_PRODUCT_ID 0x0482
#define ORV_SANE_DRIVER_BUNDLE "OrvSane"
/* The driver bundle of every all-in-one id. */
#define ORV_ALL_IN_ONE_DRIVER_BUNDLE "OrvAiOScan"

static const OrvScannerProduct kOrvScannerProducts[ORV_SCANNER_PRODUCT_COUNT] = {
    {0x0401, "CKembraPradel", 0}, {0x0402, "CKembraPradel", 0},  {0x0403, "CKembraPradel", 0},
    {0x0404, "CKembraPradel", 0}, {0x0411, "CKembraKofran", 0},  {0x0412, "CKembraKofran", 0},
    {0x0421, "CKembraSutelo", 0}, {0x0422, "CKembraSutelo", 0},  {0x0431, "CKembraNomick", 0},
    {0x0441, "CKembraTirrow", 0}, {0x0442, "CKembraTirrow", 0},  {0x0451, "CKembraDromble", 0},
    {0x0461, "CKembraGravin", 0}, {0x0462, "CKembraGravin", 0},  {0x0463, "CKembraGravin", 0},
    {0x0471, "CKembraOstrel", 0}, {0x0481, "CKembraWendrak", 0}, {0x0482, "CKembraWendrak", 0},
    {0x0491, "CKembraYselle", 0}, {0x04A1, "CKembraTibbard", 0}, {0x04A2, "CKembraTibbard", 0},
    {0x04B1, "CKembraIsko", 0},   {0x04B2, "CKembraIsko", 0},    {0x0501, "CKembraAio", 1},
    {0x0502, "CKembraAio", 1},    {0x0503, "CKembraAio", 1},     {0x0504, "CKembraAio", 1},
    {0x0505, "CKembraAio", 1},    {0x0506, "CKembraAio", 1},     {0x0507, "CKembraAio", 1},
    {0x0508, "CKembraAio", 1},    {0x0509, "CKembraAio", 1},     {0x050A, "CKembraAio", 1},
};

#ifdef __cplusplus
}
#endif
