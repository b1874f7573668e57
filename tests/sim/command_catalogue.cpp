/*
 * Holds the table of host commands and searches it from the front, by hash or by name. Both
 * lookups answer a pointer into the table itself, so it stays valid for the whole run and must not
 * be freed. The table is constant, and no call has to come first.
 */
#include "command_catalogue.h"

#include <cstring>

// Each row gives hash, name, argument kinds and result kind, and the length of the third text is
// the number of arguments. "hhhhfffifffiifi" for TASK_HELI_MISSION thus means 15: four handles,
// three floats, an integer, three floats, two integers, a float and an integer. A command that
// hands its answer back through an address, such as GET_CURRENT_PED_VEHICLE_WEAPON with "ha",
// still has '-' as its result. CommandCount must change with the rows: one row too many does not
// compile, while one too few leaves a zeroed row whose null name would reach strcmp.
const CommandInfo CommandCatalogue[CommandCount] = {
    {0xD80958FC74E988A6, "PLAYER_PED_ID", "", 'h'},
    {0x4F8644AF03D0E0D6, "PLAYER_ID", "", 'h'},
    {0x9A9112A0FE9A4713, "GET_VEHICLE_PED_IS_IN", "hb", 'h'},
    {0xF3A21BCD95725A4A, "IS_CONTROL_PRESSED", "ii", 'b'},
    {0x50F940259D3841E6, "IS_CONTROL_JUST_RELEASED", "ii", 'b'},
    {0x2975C866E6713290, "GET_ENTITY_PLAYER_IS_FREE_AIMING_AT", "ha", 'b'},
    {0x3FEF770D40960D5A, "GET_ENTITY_COORDS", "hb", 'v'},
    {0x1899F328B0E12848, "GET_OFFSET_FROM_ENTITY_IN_WORLD_COORDS", "hfff", 'v'},
    {0x1DD55701034110E5, "GET_ENTITY_HEIGHT_ABOVE_GROUND", "h", 'f'},
    {0xD5037BA82E12416F, "GET_ENTITY_SPEED", "h", 'f'},
    {0x9F47B058362C84B5, "GET_ENTITY_MODEL", "h", 'x'},
    {0xDCE4334788AF94EA, "IS_THIS_MODEL_A_HELI", "x", 'b'},
    {0x3317DEDB88C95038, "IS_PED_DEAD_OR_DYING", "hb", 'b'},
    {0xAD738C3085FE7E11, "SET_ENTITY_AS_MISSION_ENTITY", "hbb", '-'},
    {0xAE3CBE5BF394C9C9, "DELETE_ENTITY", "a", '-'},
    {0x4E417C547182C84D, "DOES_VEHICLE_ALLOW_RAPPEL", "h", 'b'},
    {0xA7C4F2C6E744A550, "GET_VEHICLE_MAX_NUMBER_OF_PASSENGERS", "h", 'i'},
    {0xBB40DD2270B65366, "GET_PED_IN_VEHICLE_SEAT", "hib", 'h'},
    {0x7C65DAC73C35C862, "SET_VEHICLE_DOOR_OPEN", "hibb", '-'},
    {0xF75B0D629E1C063D, "SET_PED_INTO_VEHICLE", "hhi", '-'},
    {0x25ECB9F8017D98E0, "DOES_VEHICLE_HAVE_WEAPONS", "h", 'b'},
    {0x291E373D483E7EE7, "IS_ANY_PED_RAPPELLING_FROM_HELI", "h", 'b'},
    {0x09693B0312F91649, "TASK_RAPPEL_FROM_HELI", "hf", '-'},
    {0x74CD9A9327A282EA, "SET_VEHICLE_SHOOT_AT_TARGET", "hhfff", '-'},
    {0xDAD029E187A2BEB4, "TASK_HELI_MISSION", "hhhhfffifffiifi", '-'},
    {0x75C55983C2C39DAA, "SET_CURRENT_PED_VEHICLE_WEAPON", "hx", '-'},
    {0x1017582BCD3832DC, "GET_CURRENT_PED_VEHICLE_WEAPON", "ha", '-'},
    {0x9AC577F5A12AD8A9, "SET_PED_FIRING_PATTERN", "hx", '-'},
    {0x9F8AA94D6D97DBF4, "SET_BLOCKING_OF_NON_TEMPORARY_EVENTS", "hb", '-'},
    {0xE8854A4326B9E12B, "OPEN_SEQUENCE_TASK", "a", '-'},
    {0x39E72BC99E6360CB, "CLOSE_SEQUENCE_TASK", "i", '-'},
    {0x5ABA3986D90D8A3B, "TASK_PERFORM_SEQUENCE", "hi", '-'},
    {0x3841422E9C488D8C, "CLEAR_SEQUENCE_TASK", "a", '-'},
    {0x7AA80209BDA643EB, "TASK_SHUFFLE_TO_NEXT_VEHICLE_SEAT", "hhi", '-'},
    {0x9A7D091411C5F684, "TASK_WARP_PED_INTO_VEHICLE", "hhi", '-'},
    {0xD24D37CC275948CC, "GET_HASH_KEY", "t", 'x'},
    {0x963D27A58DF860AC, "REQUEST_MODEL", "x", '-'},
    {0x98A4EB5D89A0C952, "HAS_MODEL_LOADED", "x", 'b'},
    {0xE532F5D78798DAAB, "SET_MODEL_AS_NO_LONGER_NEEDED", "x", '-'},
    {0x7DD959874C1FD534, "CREATE_PED_INSIDE_VEHICLE", "hixibb", 'h'},
    {0x202709F4C58A0424, "BEGIN_TEXT_COMMAND_THEFEED_POST", "t", '-'},
    {0x5F68520888E69014, "ADD_TEXT_COMPONENT_SUBSTRING_KEYBOARD_DISPLAY", "t", '-'},
    {0xBE4390CB40B3E627, "THEFEED_REMOVE_ITEM", "i", '-'},
    {0x2ED7843F8F801023, "END_TEXT_COMMAND_THEFEED_POST_TICKER", "bb", 'i'},
    {0x8509B634FBE7DA11, "BEGIN_TEXT_COMMAND_DISPLAY_HELP", "t", '-'},
    {0x6C188BE134E074AA, "ADD_TEXT_COMPONENT_SUBSTRING_PLAYER_NAME", "t", '-'},
    {0x238FFE5C7B0498A6, "END_TEXT_COMMAND_DISPLAY_HELP", "ibbi", '-'},
};

// A hash that is not in the table costs a pass over all the rows and answers null, which callers
// must test before reading the entry.
const CommandInfo* FindCommand(std::uint64_t hash) {
    for (const CommandInfo& command : CommandCatalogue) {
        if (command.hash == hash) {
            return &command;
        }
    }
    return nullptr;
}

// The name must match exactly, case included, and must not be null, since strcmp reads it at once.
const CommandInfo* FindCommandByName(const char* name) {
    for (const CommandInfo& command : CommandCatalogue) {
        if (std::strcmp(command.name, name) == 0) {
            return &command;
        }
    }
    return nullptr;
}
