select * from users where username=:usx and CAST(password AS BINARY) = CAST(:pdx AS BINARY)
