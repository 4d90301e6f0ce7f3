;;  ;
-- only comments ;
