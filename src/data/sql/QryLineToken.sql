select * from line_token
