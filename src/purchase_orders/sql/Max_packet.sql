select @@max_allowed_packet as max_allowed_packet
