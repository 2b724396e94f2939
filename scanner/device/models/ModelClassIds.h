/*
 * Builds the class identifiers at compile time from one shared byte pattern and a number per
 * class, so two identifiers differ in their last byte alone. The class table refers to them by
 * address, while their equality operator compares content.
 */
#pragma once
// The class identifiers of the scanner model classes: 16 bytes each, the
// project's own values. Bytes 0 to 14 are the family's, byte 15 numbers the
// class. Standard headers alone.

#include <cstdint>

// A plain aggregate of bytes, which lets FamilyId fill it in a constant expression and gives it no
// byte order to convert.
struct KembraClassId {
  std::uint8_t bytes[16];

  // Compares all 16 bytes, so a copy equals its source.
  friend bool operator==(const KembraClassId&, const KembraClassId&) = default;
};

namespace orv::scandevice::models::detail {
constexpr KembraClassId FamilyId(std::uint8_t number) {
  return {{0x6B, 0x65, 0x6D, 0x62, 0x72, 0x61, 0x4F, 0x52, 0x80, 0x56, 0x4D, 0x44, 0x4C, 0x00, 0x00,
           number}};
}
}  // namespace orv::scandevice::models::detail

// The numbers run from 1 in the order of ModelClass, one above the enum value: kPradel is 0 and
// has number 1. Each must stay unique, since nothing else tells two classes apart. Being inline,
// each constant is one object in the whole program, with one address.
inline constexpr KembraClassId CLSID_KembraPradel = orv::scandevice::models::detail::FamilyId(1);
inline constexpr KembraClassId CLSID_KembraKofran = orv::scandevice::models::detail::FamilyId(2);
inline constexpr KembraClassId CLSID_KembraSutelo = orv::scandevice::models::detail::FamilyId(3);
inline constexpr KembraClassId CLSID_KembraNomick = orv::scandevice::models::detail::FamilyId(4);
inline constexpr KembraClassId CLSID_KembraTirrow = orv::scandevice::models::detail::FamilyId(5);
inline constexpr KembraClassId CLSID_KembraDromble = orv::scandevice::models::detail::FamilyId(6);
inline constexpr KembraClassId CLSID_KembraGravin = orv::scandevice::models::detail::FamilyId(7);
inline constexpr KembraClassId CLSID_KembraOstrel = orv::scandevice::models::detail::FamilyId(8);
inline constexpr KembraClassId CLSID_KembraWendrak = orv::scandevice::models::detail::FamilyId(9);
inline constexpr KembraClassId CLSID_KembraYselle = orv::scandevice::models::detail::FamilyId(10);
inline constexpr KembraClassId CLSID_KembraTibbard = orv::scandevice::models::detail::FamilyId(11);
inline constexpr KembraClassId CLSID_KembraAio = orv::scandevice::models::detail::FamilyId(12);
inline constexpr KembraClassId CLSID_KembraIsko = orv::scandevice::models::detail::FamilyId(13);
