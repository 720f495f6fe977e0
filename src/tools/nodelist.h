// The FidoNet nodelist (NODELIST.nnn, published weekly): every system of
// the network, read for those a caller can reach by telnet. Pure: text in,
// boards and faults out.
//
// The first line is a comment that ends with the CRC of the rest:
//
//   ;A FidoNet Nodelist for Friday, February 7, 2025 -- Day number 038 : 12345
//
// the CRC-16 of XMODEM (polynomial 0x1021, starting at 0), in decimal,
// over the file from the byte after the first line's end to its end,
// without the end-of-file byte (Ctrl+Z) that closes it. Lines end with CR
// LF. Lines starting with ';' are comments; every other line is a system:
//
//   keyword,number,name,location,sysop,phone,speed[,flag...]
//
//   Zone,2,Zone_2_Coordinator,Europe,Jo_Sysop,-Unpublished-,300,CM,INA:z2.example.org
//   Host,280,Net_280,The_Netherlands,Ann_Host,31-555-0100,300,CM,ITN
//   ,464,Harbour_Light,Rotterdam,Piet_Sysop,-Unpublished-,300,CM,ITN:bbs.example.nl:2323
//
// The keyword is Zone, Region or Host (whose number sets the zone, or the
// net, of the lines after it, the system itself being node 0 of it), Hub,
// Pvt, Hold, Down, or nothing for a plain node. Names, places and sysops
// have underscores for blanks. Of the flags: ITN offers telnet ("ITN",
// "ITN:port", "ITN:host", "ITN:host:port"), INA:host gives the system's
// Internet address, MO says it takes mail only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/board_row.h"

/// The CRC-16 of XMODEM over `bytes`: polynomial 0x1021, starting at 0.
uint16_t nodelist_crc(std::string_view bytes);

/// Whether `text` opens as a nodelist: a first line ";A ..." ending with
/// ": " and a CRC.
bool nodelist_recognised(std::string_view text);

/// What the CRC on the first line says of the rest.
struct NodelistCrc {
    enum Status { kRight, kWrong, kNone } status = kNone;
    std::string message;  ///< for kWrong and kNone: what is wrong
};

/// Checks the CRC the first line of `text` gives against the rest. A file
/// whose line ends have lost their CRs (unpacked as text) is checked as
/// it was published, with them.
NodelistCrc nodelist_check_crc(std::string_view text);

/// The systems of `text` that offer telnet (ITN) and are not Down, Hold or
/// mail-only (MO), as boards: the name, and in `extra` address (ITN's
/// host, else INA's, else the system's name when it holds a dot), port
/// (ITN's, else 23), type "Telnet", phone ("" for "-Unpublished-"),
/// location, sysop and fidonet ("Z:N/F"); underscores as blanks, text in
/// the PC's character set as UTF-8. A line that cannot be read is a fault
/// of that line, named by the system's name when it has one; a telnet
/// system with no host to reach it by is a note.
std::vector<BoardRow> nodelist_read_boards(const std::string& text, std::vector<RowError>& errors,
                                           std::vector<RowError>& notes);
