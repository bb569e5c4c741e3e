#include "volume_listing.h"

namespace vxsim {

Listing describe_volume(const VolumeDescription& v) {
    const bool system = v.role.empty();
    const char* size = v.internal
                           ? "500.1 GB (500068036608 Bytes) (exactly 976695384 512-Byte-Units)"
                           : "1.0 TB (1000204886016 Bytes) (exactly 1953525168 512-Byte-Units)";
    const char* free_space =
        v.internal ? "212.6 GB (212583940096 Bytes) (exactly 415203008 512-Byte-Units)"
                   : "731.9 GB (731922202624 Bytes) (exactly 1429535552 512-Byte-Units)";

    Listing l;
    l.add("Device Identifier", v.devid);
    l.add("Device Node", "/dev/" + v.devid);
    l.add("Whole", "No");
    l.add("Part of Whole", v.container);
    l.add_break();
    l.add("Volume Name", v.name);
    l.add("Mounted", "No");
    l.add("Mount Point", "");
    l.add_break();
    l.add("Partition Type", "APFS Volume");
    l.add("File System Personality", "APFS");
    l.add("Type (Bundle)", "apfs");
    l.add("Name (User Visible)", "APFS");
    l.add("Owners", system ? "Enabled" : "Disabled");
    l.add_break();
    l.add("OS Can Be Installed", system ? "Yes" : "No");
    if (system && !v.booter_disk.empty()) l.add("Booter Disk", v.booter_disk);
    if (system && !v.recovery_disk.empty()) l.add("Recovery Disk", v.recovery_disk);
    l.add("Media Type", "Generic");
    l.add("Protocol", v.internal ? "PCI-Express" : "USB");
    l.add("SMART Status", v.internal ? "Verified" : "Not Supported");
    l.add("Volume UUID", v.uuid);
    l.add("Disk / Partition UUID", v.uuid);
    if (system && !v.group_uuid.empty()) l.add("APFS Volume Group", v.group_uuid);
    l.add("APFS Container", v.container);
    l.add("APFS Physical Store", v.physical_store);
    if (!system) l.add("Role", v.role);
    l.add("Fusion Drive", "No");
    l.add("Encrypted", "No");
    l.add("Sealed", "No");
    l.add("Locked", "No");
    l.add_break();
    // A value with colons of its own, as listings do have.
    l.add("Volume Created", "2024-03-18 09:41:07 +0000");
    l.add_break();
    l.add("Disk Size", size);
    l.add("Device Block Size", "4096 Bytes");
    l.add_break();
    l.add("Container Total Space", size);
    l.add("Container Free Space", free_space);
    l.add("Allocation Block Size", "4096 Bytes");
    l.add_break();
    l.add("Media OS Use Only", "No");
    l.add("Media Read-Only", "No");
    l.add("Volume Read-Only", "No");
    l.add_break();
    l.add("Device Location", v.internal ? "Internal" : "External");
    l.add("Removable Media", v.internal ? "Fixed" : "Removable");
    l.add_break();
    l.add("Solid State", v.internal ? "Yes" : "Info not available");
    l.add_break();
    return l;
}

}  // namespace vxsim
