#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace viewer {

// The work folder shared by every running copy of the viewer, and the numbered
// temporary files in it. Each copy names its files with its own instance
// letters ("Fieldscope003A.tmp"), so copies never touch each other's files.
// Numbers are handed out on two channels (1: the displayed view, 2: a model
// view being read); both share one name space. Paths use "/" and every folder
// ends with one.

// Fixes the instance letters from foundation's InstanceNumber (RegisterInstance
// first) and makes the work folder: "Data/" beside the program when files may
// be kept there (MayWriteBesidePrograms), else $XDG_CACHE_HOME/fieldscope/Data/. When the folder cannot be
// created the error box "Can't create directory <path>" is shown and the
// program ends: nothing has been read yet, so nothing is lost.
void InitWorkDir();
// The same with the work folder "<root>Data/" and the given instance number;
// tests give each process its own root.
void InitWorkDirAt(const std::string &root, std::uint16_t instanceNumber);

// No other copy of the viewer was running at start: the work folder may be emptied.
bool IsFirstInstance();
std::string GetDataDir();

// The instance number written with the 25 letters A..Z without O: 1 A, 25 AZ, 26 AA.
std::string InstanceLetters(std::uint32_t instanceNumber);

std::string TempFileName(std::uint16_t number);
void SelectTempChannel(std::uint16_t channel);
std::uint16_t CurrentTempChannel();
// The next number of the current channel whose file does not exist.
std::uint16_t NewTempNumber();
// Takes the number back from the current channel; its file stays until
// DeleteReleasedTempFiles.
void ReleaseTempNumber(std::uint16_t number);
// Comma list of the released numbers.
std::string GetReleasedTempNumbers();
std::string NamedTempFile(const std::string &namePart);
void DeleteChannelTempFiles();
void DeleteReleasedTempFiles();
// The current channel's numbers set aside while another file is read into the
// view: a clear of the channel leaves their files, and none of them is handed
// out again until they are taken back into the current channel or deleted.
void SetChannelNumbersAside();
void TakeBackChannelNumbers();
void DeleteSetAsideTempFiles();
// Moves a set-aside number to the released ones: its file stays until
// DeleteReleasedTempFiles.
void ReleaseSetAsideNumber(std::uint16_t number);
// Deletes every file (not the subfolders) of the work folder.
void ClearWorkDir();

std::string RemoveFileExt(const std::string &path);
// Why path, which is no file to read, cannot be shown: File "<path>" not
// found. when nothing is there, else the viewer's read failure with the
// system's cause (Can't read file "<path>":<CR>Is a directory).
std::string NoFileText(const std::string &path);
std::string MonthAbbrev(int month);
// "07-MAR-2012  09:05".
std::string DateTimeToText(const std::tm &time);
// Shortens a path longer than 50 characters for menus and captions.
std::string ShortenPath(const std::string &path);

}  // namespace viewer
