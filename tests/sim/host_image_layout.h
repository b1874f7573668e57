/* Where the stand-in host image's patterns point: shared by host_image.S and the world. */
#pragma once

/* Displacement of the rappel permission field inside a vehicle's record (the rappel permission
   word is 4 bytes beyond it) and of the weapon block pointer inside a vehicle's entity object. */
#define HOST_RAPPEL_PERMISSION_OFFSET 0x1C8
#define HOST_WEAPON_BLOCK_OFFSET 0x318
