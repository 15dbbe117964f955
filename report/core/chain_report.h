// The chain's certificate of a month: for each spot, its plays in full,
// interrupted and failed in each shop and in all, counted from every shop's
// log that the central folder holds (`registros/<tienda>/registro-AAAA-MM.csv`,
// each counted as a shop's own certificate counts it, emission_report.h).
//
// A spot is known across the shops by its file's name: each shop plays it
// from its own copy of the central folder, so its folder differs from one
// machine to the next but its name does not. Only the counts are kept, shop
// by shop, so that a month of hundreds of shops is read one log at a time.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "report/core/emission_report.h"

struct ShopSpotCount {
  std::string shop;
  int inFull = 0;
  int interrupted = 0;
  int failed = 0;
};

struct ChainSpotEmissions {
  std::string fileName;  // the spot's file name, without its folder
  std::string name;      // as the shops' certificates name it (UTF-8)
  // The shops that played it or failed to, sorted by name.
  std::vector<ShopSpotCount> shops;
  // In all the shops.
  int inFull = 0;
  int interrupted = 0;
  int failed = 0;
  // Its campaign, as the central folder's programacion.csv schedules the
  // file of that name, in the words of the shop's certificate
  // (AnnouncementEmissions::schedule); ScheduleAlways when it has none,
  // empty when that file could not be read.
  std::string schedule = ScheduleAlways;
};

struct ChainReport {
  ReportMonth month;
  // The shops whose log of the month was read, sorted by name.
  std::vector<std::string> shops;
  // Sorted by name, then file name.
  std::vector<ChainSpotEmissions> spots;
  // Lines that are not the log's, in all the shops.
  std::size_t unreadLines = 0;
  // A shop's log that is there but cannot be read: the shop and the
  // system's words; its plays are missing from the counts.
  std::vector<std::string> unreadable;
  // The system's words when the central folder's programacion.csv is there
  // but cannot be read: no spot's campaign is known then.
  std::string schedulesUnread;
};

// Adds the counts of one shop's certificate; the shops may come in any order.
void AddShopToChainReport(ChainReport& chain, const std::string& shop, const EmissionReport& report);
// Sorts what AddShopToChainReport gathered.
void FinishChainReport(ChainReport& chain);
// Gives each spot the schedule of the file of its name in `schedules` (the
// central folder's, its paths made whole).
void AddChainSchedules(ChainReport& chain, const SpotSchedules& schedules);

// The folders of the shops in `central`/registros (the file system's bytes),
// sorted: every sub-folder but those whose names begin with "." or "~" (what
// the synchronisation keeps for itself). Throws std::runtime_error with the
// text for the user when that folder cannot be listed.
std::vector<std::string> ChainShopFolders(const std::string& central);

// Reads the month's log of every `central`/registros/<tienda>/ that holds one
// (and the next month's, for the end of the month's last play), each spot
// with its campaign from `central`/programacion.csv. Throws
// std::runtime_error with the text for the user when `central`/registros
// cannot be listed.
ChainReport ReadChainReport(const std::string& central, const ReportMonth& month);
